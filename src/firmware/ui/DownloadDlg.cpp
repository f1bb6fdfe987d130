#include "DownloadDlg.h"

CDownloadDlg::CDownloadDlg(QWidget* parent) : QWidget(parent) { setObjectName("DownloadDlg"); }

CDownloadDlg::~CDownloadDlg() = default;

void CDownloadDlg::SetSerialSettings(int port, int baud, int byteSize, int parity, int stopBits) {
    m_port = port;
    m_baud = baud;
    m_byteSize = byteSize;
    m_parity = parity;
    m_stopBits = stopBits;
}

bool CDownloadDlg::CheckLocalFirmware(const std::string&, std::string&) { return false; }
