#pragma once

#include <QPixmap>
#include <QWidget>

namespace qz {

// The splash window: no border, black, centred on the screen, one picture
// of 590 × 382 pixels filling it.
class TFrmStartup : public QWidget {
    Q_OBJECT
public:
    explicit TFrmStartup(QWidget *parent = nullptr);

    // The picture, drawn once.
    static QPixmap picture();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_picture;
};

// How long the splash stays at the least, in milliseconds.
constexpr int kSplashMinimumMs = 500;

// Shows the splash for half a second; nothing else runs meanwhile.
void ShowStartupSplash();

} // namespace qz
