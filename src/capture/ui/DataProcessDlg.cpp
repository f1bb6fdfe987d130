#include "DataProcessDlg.h"

CDataProcessDlg::CDataProcessDlg(QWidget* parent) : QWidget(parent) { setObjectName("DataProcessDlg"); }

CDataProcessDlg::~CDataProcessDlg() = default;

void CDataProcessDlg::SetScaleFactor(double scale) { m_scale = scale; }
void CDataProcessDlg::ApplySliceLength() {}
void CDataProcessDlg::Stop() {}
