// Ids shared by the kernel's test resource script and the tests.
#pragma once

#define IDM_TEST 300
#define IDM_OPEN 301
#define IDM_SAVE 302
#define IDM_EXIT (IDM_TEST + 9)
constexpr int IDD_TEST = 400;
#define IDC_NAME 401
#define IDC_LIST 402
#define IDA_TEST 500
#define IDR_TABLE 600
