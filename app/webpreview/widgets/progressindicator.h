#pragma once

#include <QWidget>

// The circular load indicator beside the location field: a white disc ringed in the focus
// colour, filled clockwise from the top as the page loads; full at 1.0 and above.
class WebPreviewProgressIndicator : public QWidget
{
    Q_OBJECT
public:
    explicit WebPreviewProgressIndicator(QWidget *parent = nullptr);
    double percent() const { return m_percent; }
    void setPercent(double fraction);
    QSize sizeHint() const override { return {22, 22}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    double m_percent = 0.0;
};
