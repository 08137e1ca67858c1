#pragma once
// The thin window layer: a non-owning HWND wrapper and a dialog base with its own modal loop and
// one message dispatch.

// clang-format off
#include <windows.h>
#include <commctrl.h>  // after windows.h, which it needs
// clang-format on

#include <string>

namespace fennow::win {

// Holds an HWND it does not own; every member is one call of the platform.
class CWindow {
 public:
  CWindow() = default;
  explicit CWindow(HWND hwnd) : hwnd_(hwnd) {}
  operator HWND() const { return hwnd_; }
  void Attach(HWND hwnd) { hwnd_ = hwnd; }

  bool IsWindow() const { return ::IsWindow(hwnd_) != FALSE; }
  // No result: the platform's tells whether the window was visible before, not success.
  void ShowWindow(int cmd) const { ::ShowWindow(hwnd_, cmd); }
  bool IsIconic() const { return ::IsIconic(hwnd_) != FALSE; }
  bool IsVisible() const { return ::IsWindowVisible(hwnd_) != FALSE; }
  // No result: the platform's tells whether the window was disabled before, not success.
  void EnableWindow(bool enable) const { ::EnableWindow(hwnd_, enable); }
  bool DestroyWindow() const { return ::DestroyWindow(hwnd_) != FALSE; }
  bool MoveWindow(int x, int y, int width, int height, bool repaint = true) const {
    return ::MoveWindow(hwnd_, x, y, width, height, repaint) != FALSE;
  }
  bool SetWindowPos(HWND after, int x, int y, int width, int height, UINT flags) const {
    return ::SetWindowPos(hwnd_, after, x, y, width, height, flags) != FALSE;
  }
  bool GetClientRect(RECT* rect) const { return ::GetClientRect(hwnd_, rect) != FALSE; }
  bool GetWindowRect(RECT* rect) const { return ::GetWindowRect(hwnd_, rect) != FALSE; }
  bool InvalidateRect(const RECT* rect, bool erase) const {
    return ::InvalidateRect(hwnd_, rect, erase) != FALSE;
  }
  bool InvalidateRgn(HRGN region, bool erase) const {
    return ::InvalidateRgn(hwnd_, region, erase) != FALSE;
  }
  bool UpdateWindow() const { return ::UpdateWindow(hwnd_) != FALSE; }
  bool SetWindowText(const wchar_t* text) const { return ::SetWindowTextW(hwnd_, text) != FALSE; }
  std::wstring GetWindowText() const;
  LONG_PTR GetStyle() const { return ::GetWindowLongPtrW(hwnd_, GWL_STYLE); }
  LONG_PTR GetExStyle() const { return ::GetWindowLongPtrW(hwnd_, GWL_EXSTYLE); }
  void SetStyle(LONG_PTR style) const { ::SetWindowLongPtrW(hwnd_, GWL_STYLE, style); }
  void SetExStyle(LONG_PTR style) const { ::SetWindowLongPtrW(hwnd_, GWL_EXSTYLE, style); }
  HWND GetDlgItem(int id) const { return ::GetDlgItem(hwnd_, id); }
  HWND GetParent() const { return ::GetParent(hwnd_); }
  LRESULT SendMessage(UINT msg, WPARAM wparam = 0, LPARAM lparam = 0) const {
    return ::SendMessageW(hwnd_, msg, wparam, lparam);
  }
  bool PostMessage(UINT msg, WPARAM wparam = 0, LPARAM lparam = 0) const {
    return ::PostMessageW(hwnd_, msg, wparam, lparam) != FALSE;
  }
  UINT_PTR SetTimer(UINT_PTR id, UINT milliseconds) const {
    return ::SetTimer(hwnd_, id, milliseconds, nullptr);
  }
  bool KillTimer(UINT_PTR id) const { return ::KillTimer(hwnd_, id) != FALSE; }
  HMENU GetSystemMenu() const { return ::GetSystemMenu(hwnd_, FALSE); }
  // A message box owned by this window (none for a null one).
  int MessageBox(const std::wstring& text, const std::wstring& caption, UINT type) const {
    return ::MessageBoxW(hwnd_, text.c_str(), caption.c_str(), type);
  }

 protected:
  HWND hwnd_ = nullptr;
};

// A control of a dialog whose messages pass through WindowProc first (the platform's subclassing).
// The dialog reflects owner-draw requests to the control as kReflectBase + WM_DRAWITEM.
inline constexpr UINT kReflectBase = 0x2000;

class CSubclassWindow : public CWindow {
 public:
  CSubclassWindow() = default;
  virtual ~CSubclassWindow();
  CSubclassWindow(const CSubclassWindow&) = delete;
  CSubclassWindow& operator=(const CSubclassWindow&) = delete;

  // Binds the object to the dialog's control; false when there is no such control.
  virtual bool SubclassDlgItem(int id, HWND parent);

 protected:
  virtual LRESULT WindowProc(UINT msg, WPARAM wparam, LPARAM lparam);
  // The control's own handling of a message.
  LRESULT Default(UINT msg, WPARAM wparam, LPARAM lparam) const;

 private:
  static LRESULT CALLBACK SubclassProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam,
                                       UINT_PTR id, DWORD_PTR self);
  void Unsubclass();
};

// A top-level window of a class of its own, registered with its first window. OnMessage is the one
// dispatch place, as a dialog's: its switch calls the small handlers below, and what a window
// adds to it (a case of its own) it handles before it calls the base; what nobody handles goes to
// the platform's default handling. While it exists the dialogs' message loop serves it: its
// PreTranslateMessage sees every message first, as a modeless window's keyboard interface must.
class CTopLevelWindow : public CWindow {
 public:
  CTopLevelWindow() = default;
  // A window that outlives its object is destroyed with it, and gets no message after.
  virtual ~CTopLevelWindow();
  CTopLevelWindow(const CTopLevelWindow&) = delete;
  CTopLevelWindow& operator=(const CTopLevelWindow&) = delete;

  // Creates the window hidden, at the system's default place; false when it cannot.
  bool Create(const wchar_t* className, const std::wstring& title, DWORD style, DWORD exStyle,
              HICON icon);

  // True when the window took the message, which must then not be dispatched.
  virtual bool PreTranslateMessage(MSG&) { return false; }
  // Gives every top-level window that exists its turn at a message, as the message loop does.
  static bool PreTranslateForAll(MSG& msg);

 protected:
  virtual LRESULT OnMessage(UINT msg, WPARAM wparam, LPARAM lparam);
  // True when handled; the others go to the default handling.
  virtual bool OnCommand(WORD, WORD, HWND) { return false; }
  // Paints the whole client area, width by height, into dc.
  virtual void OnPaint(HDC, int, int) {}
  virtual void OnSize(int, int) {}
  virtual void OnDpiChanged(int, const RECT&) {}
  virtual void OnDestroy() {}
  LRESULT Default(UINT msg, WPARAM wparam, LPARAM lparam) const {
    return ::DefWindowProcW(hwnd_, msg, wparam, lparam);
  }

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
};

// The system's DPI: that of the primary monitor, where the notification area is.
int SystemDpi();
// The DPI a window is shown at: its monitor's on a Windows that scales per monitor, else the
// system's.
int DpiOf(HWND window);

// The program's main window: the default owner of dialogs constructed without a parent.
HWND MainWindow();
void SetMainWindow(HWND hwnd);

// A dialog on a template of the program's resources. DoModal creates it modeless and runs its own
// loop so that PreTranslateMessage sees every message first; OnMessage is the one dispatch place.
class CDialog : public CWindow {
 public:
  explicit CDialog(UINT templateId, HWND parent = nullptr)
      : templateId_(templateId), parent_(parent) {}
  // A window that outlives its object is destroyed with it, and gets no message after.
  virtual ~CDialog();
  CDialog(const CDialog&) = delete;
  CDialog& operator=(const CDialog&) = delete;

  // Runs until EndDialog or until the window is destroyed; returns the EndDialog result, or -1.
  INT_PTR DoModal();
  void EndDialog(INT_PTR result);

  // The two halves of DoModal, for a host that owns the window's life itself: Create makes the
  // window (WM_INITDIALOG runs inside it), RunModalLoop dispatches until EndDialog or destruction.
  bool Create(HWND owner);
  INT_PTR RunModalLoop();

 protected:
  // Returns true when the message was handled and must not be dispatched. The default gives the
  // dialog's keyboard interface (IsDialogMessage) its turn.
  virtual bool PreTranslateMessage(MSG& msg);
  // Answers a message: TRUE when handled. Messages that need a result other than TRUE/FALSE
  // set it with SetMessageResult.
  virtual INT_PTR OnMessage(UINT msg, WPARAM wparam, LPARAM lparam);
  virtual BOOL OnInitDialog();
  virtual void DoDataExchange() {}
  virtual bool OnCommand(WORD id, WORD code, HWND control);
  // WM_TIMER and WM_DESTROY; the default handling follows either.
  virtual void OnTimer(UINT_PTR) {}
  virtual void OnDestroy() {}
  virtual void OnOK() { EndDialog(IDOK); }
  virtual void OnCancel() { EndDialog(IDCANCEL); }
  void SetMessageResult(LRESULT result) const {
    ::SetWindowLongPtrW(hwnd_, DWLP_MSGRESULT, result);
  }

 private:
  static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

  UINT templateId_;
  HWND parent_;
  bool ended_ = false;
  INT_PTR result_ = -1;
};

}  // namespace fennow::win
