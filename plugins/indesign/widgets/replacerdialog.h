#pragma once

// Picks the font that replaces the chosen missing fonts: every font the host offers, by
// PostScript name.
#include <QDialog>

#include <string>

class QListWidget;

namespace TPX {

class ReplacerDialog final : public QDialog
{
    Q_OBJECT
public:
    explicit ReplacerDialog(QWidget *parent = nullptr);
    QListWidget *list() const { return m_list; }
    // The first selected name when the dialog ended through OK, else empty.
    std::string result() const { return m_chosen ? m_name : std::string(); }
    // Runs the dialog modally; the chosen name or empty.
    static std::string choose(QWidget *parent);

private:
    void synchronizeDialog();
    void applyOK();

    QListWidget *m_list = nullptr;
    std::string m_name;
    bool m_chosen = false;
};

} // namespace TPX
