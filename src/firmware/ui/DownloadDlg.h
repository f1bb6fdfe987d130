#pragma once
// Firmware update window. It has a device handle of its own and opens its port only for the
// length of each operation.
#include <QWidget>
#include <string>

class CDownloadDlg : public QWidget {
    Q_OBJECT
public:
    explicit CDownloadDlg(QWidget* parent = nullptr);
    ~CDownloadDlg() override;

    // The main window's serial settings, copied whenever port or baud change there.
    void SetSerialSettings(int port, int baud, int byteSize, int parity, int stopBits);
    // After connecting: looks in the local firmware folder for an image newer than version;
    // true with its version text in newerVersion when one is there.
    bool CheckLocalFirmware(const std::string& version, std::string& newerVersion);

protected:
    int m_port = -1;
    int m_baud = 256000;
    int m_byteSize = 8;
    int m_parity = 0;
    int m_stopBits = 0;
};
