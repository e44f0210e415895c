#pragma once

#include <QDialog>

#include <functional>

class QTextBrowser;

// The report of the last import, unwrapped, with Save (as RTF) and Close.
class ImportReportSheet : public QDialog
{
    Q_OBJECT

public:
    explicit ImportReportSheet(const QString &html, QWidget *parent = nullptr);
    QTextBrowser *reportView() const { return m_view; }
    // Asks for the file and writes it; a failed write is told to the user.
    void saveReport();
    // Tests answer the file question themselves.
    void setPathChooser(std::function<QString()> chooser) { m_choosePath = std::move(chooser); }

signals:
    // Unconnected: the sheet tells the failure in its own alert; tests read the message.
    void saveFailed(const QString &message);

private:
    QString m_html;
    QTextBrowser *m_view;
    std::function<QString()> m_choosePath;
};
