#include "ObjectInfoDlg.h"

CObjectInfoDlg::CObjectInfoDlg(QWidget* parent) : QWidget(parent) { setObjectName("ObjectInfoDlg"); }

CObjectInfoDlg::~CObjectInfoDlg() = default;

void CObjectInfoDlg::SetScaleFactor(double scale) { m_scale = scale; }
void CObjectInfoDlg::OnParametersChanged() {}
void CObjectInfoDlg::StartAcquisition() {}
void CObjectInfoDlg::StopAcquisition() {}
