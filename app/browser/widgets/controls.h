#pragma once

#include <QPushButton>

#include <functional>

class QMenu;

// A button that opens a menu from its owner just below itself; a plain button without one.
class VLPopUpButton : public QPushButton
{
    Q_OBJECT

public:
    using MenuProvider = std::function<QMenu *(VLPopUpButton *)>;
    explicit VLPopUpButton(QWidget *parent = nullptr);
    void setMenuProvider(MenuProvider provider) { m_provider = std::move(provider); }

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    MenuProvider m_provider;
};
