#pragma once
// Identifiers of the kits' test dialog, shared by its resource script and the test.

#define IDD_KIT_TEST 200
#define IDC_KIT_BACKGROUND 201
#define IDC_KIT_BUTTON 202
#define IDC_KIT_TEXT 203
