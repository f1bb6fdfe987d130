#pragma once
// A page switcher button of the main window. To assistive technology it is a page tab, selected
// while its page shows, whose one action does what a click does: show the page.
#include <QPushButton>

class CPageButton : public QPushButton {
    Q_OBJECT
public:
    CPageButton(const QString& text, QWidget* parent);
};
