#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;
class StoreDownloadObject;
class StoreDownloadsController;

// One row of the downloads window: the download's name, its status line, its progress while
// it runs, and a button to stop it.
class StoreDownloadRow : public QWidget
{
    Q_OBJECT
public:
    explicit StoreDownloadRow(StoreDownloadObject &download, QWidget *parent = nullptr);
    QLabel *statusLabel() const { return m_status; }
    QPushButton *stopButton() const { return m_stop; }

private:
    void update();

    StoreDownloadObject &m_download;
    QLabel *m_status;
    class QProgressBar *m_progress;
    QPushButton *m_stop;
};

// The store's downloads: a row per download, Clear for the finished ones and the status line.
class StoreDownloadsWindow : public QWidget
{
    Q_OBJECT
public:
    explicit StoreDownloadsWindow(StoreDownloadsController &controller, QWidget *parent = nullptr);

    QPushButton *clearButton() const { return m_clear; }
    QLabel *statusField() const { return m_statusField; }
    const QList<StoreDownloadRow *> &rows() const { return m_rowWidgets; }

private:
    void rebuildRows();
    void updateStatus();

    StoreDownloadsController &m_controller;
    QWidget *m_rows;
    QVBoxLayout *m_rowLayout;
    QLabel *m_empty;
    QList<StoreDownloadRow *> m_rowWidgets;
    QLabel *m_statusField;
    QPushButton *m_clear;
};
