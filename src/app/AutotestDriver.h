#pragma once
// Drives a started main window through Connect, Disconnect and closing, for the smoke test of
// the installed program: ends the window with 0 on success, 3 when a step did not happen in time.
class CKorvel_Quenta_ToolDlg;

void StartConnectAndQuitDriver(CKorvel_Quenta_ToolDlg& window, int deadlineMs = 20000);
