#include "ParamSettingDlg.h"

CParamSettingDlg::CParamSettingDlg(QWidget* parent) : QWidget(parent) { setObjectName("ParamSettingDlg"); }

CParamSettingDlg::~CParamSettingDlg() = default;

void CParamSettingDlg::Refresh() {}
