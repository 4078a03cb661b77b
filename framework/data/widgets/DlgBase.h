#pragma once

#include "framework/data/widgets/Base.h"

namespace qz {

class TQZPanel;
class TQzButton;

// The base of the framework's dialogs that carry the close panel: the top
// panel PnlTop (39 pixels) holds PnlLeft, Pnlcenter and PnlRight with the
// button "退出". The dialog frees itself when it closes and opens in the
// middle of the screen. Descendants put their controls into Client().
class TFrmDlgBase : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmDlgBase(QWidget *parent = nullptr);

    TQZPanel *PnlTop() const { return m_pnlTop; }
    TQZPanel *PnlLeft() const { return m_pnlLeft; }
    TQZPanel *Pnlcenter() const { return m_pnlCenter; }
    TQZPanel *PnlRight() const { return m_pnlRight; }
    TQzButton *BtnClose() const { return m_btnClose; }
    QWidget *Client() const { return m_client; }

protected:
    virtual void BtnCloseClick() { close(); }
    void showEvent(QShowEvent *event) override;

private:
    TQZPanel *m_pnlTop;
    TQZPanel *m_pnlLeft;
    TQZPanel *m_pnlCenter;
    TQZPanel *m_pnlRight;
    TQzButton *m_btnClose;
    QWidget *m_client;
    bool m_centred = false;
};

} // namespace qz
