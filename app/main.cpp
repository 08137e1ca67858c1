#include <windows.h>

#include "app/power_saving_app.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  fennow::TheApp().InitInstance();
  return 0;
}
