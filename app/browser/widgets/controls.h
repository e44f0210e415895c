#pragma once

#include "browser/widgets/gradient.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <functional>

class QMenu;

// A button that looks and behaves like a web link: blue when enabled, the disabled text
// colour when not, a pointing hand over the text only.
class LinkButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit LinkButton(const QString &title = QString(), QWidget *parent = nullptr);
    void setAlignment(Qt::Alignment alignment);
    // Where the text lies: a click or the hand cursor counts only there.
    QRectF linkExtent() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    bool hitButton(const QPoint &pos) const override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    Qt::Alignment m_alignment = Qt::AlignLeft;
};

// Text-only buttons: the store pager's (bold, centred at the top) and the sign-in
// information's (bold, right-aligned, cut at the tail).
class PagerButton : public QAbstractButton
{
public:
    enum Kind { Pager, SignInInfo };
    explicit PagerButton(Kind kind = Pager, const QString &title = QString(), QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    Kind m_kind;
};

// A tab drawn with a blue gradient when on or pressed, grey otherwise.
class TabButton : public QAbstractButton
{
public:
    explicit TabButton(const QString &title = QString(), QWidget *parent = nullptr);
    bool looksActive() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    VLGradient m_active;
    VLGradient m_inactive;
};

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

// A switch the user can turn off but not on: only the program turns it on.
class SpecialSwitchButton : public QPushButton
{
public:
    explicit SpecialSwitchButton(const QString &title = QString(), QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

// A text field that takes a dropped file, folder, bundle or image and hands the first path
// on; its own text stays as it is.
class DragAndDropTextField : public QLineEdit
{
    Q_OBJECT

public:
    explicit DragAndDropTextField(QWidget *parent = nullptr);
    void setAcceptsFolders(bool accepts) { m_folders = accepts; }
    void setAcceptsBundles(bool accepts) { m_bundles = accepts; }
    void setAcceptsFiles(bool accepts) { m_files = accepts; }
    void setAcceptsOnlyImages(bool accepts) { m_onlyImages = accepts; }
    // Whether a drag of these paths would be taken (only the first counts).
    bool acceptsPaths(const QStringList &paths) const;

signals:
    void fileWasDragged(const QString &path);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    bool m_folders = false;
    bool m_bundles = false;
    bool m_files = false;
    bool m_onlyImages = false;
};

// A page counter that becomes editable on a double click, starting from the owner's text.
class VLDoubleclickTextField : public QLineEdit
{
    Q_OBJECT

public:
    explicit VLDoubleclickTextField(QWidget *parent = nullptr);
    void setCurrentPageString(std::function<QString()> provider) { m_pageString = std::move(provider); }

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    std::function<QString()> m_pageString;
};

// A text field that looks like a web link and reports clicks on its text only.
class LinkTextField : public QLabel
{
    Q_OBJECT

public:
    explicit LinkTextField(const QString &text = QString(), QWidget *parent = nullptr);
    QRectF linkExtent() const;

signals:
    void clickedOnLinkTextField(LinkTextField *field);

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void restyle();
};

// A clickable image of the store's pager: it acts on the press, without tracking.
class PagerImageView : public QLabel
{
    Q_OBJECT

public:
    explicit PagerImageView(QWidget *parent = nullptr);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

// A colour well whose inside shows its colour as the soft label gradient.
class LabelColorWell : public QPushButton
{
    Q_OBJECT

public:
    explicit LabelColorWell(QWidget *parent = nullptr);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    QSize sizeHint() const override { return {44, 23}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QColor m_color = Qt::gray;
};

