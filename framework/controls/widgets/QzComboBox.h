#pragma once

#include "framework/controls/QzEditLayout.h"
#include "framework/controls/widgets/QzStdCtrls.h"
#include "platform/DataSource.h"
#include "platform/Field.h"

#include <QColor>
#include <QComboBox>
#include <QPointer>
#include <QStringList>

namespace qz {


// The framework's combo box: Enter moves to the next field, the numeric-pad
// plus key opens and closes the list, the information-tip background while
// focused, and without the 3-D look a flat frame of lines in LineColor.
class TQZCustomComboBox : public QComboBox {
    Q_OBJECT
    Q_PROPERTY(int FrameStyle READ frameStyleBits WRITE setFrameStyleBits)
    Q_PROPERTY(QColor LineColor READ lineColor WRITE setLineColor)
    Q_PROPERTY(bool Ctl3D READ ctl3D WRITE setCtl3D)
    Q_PROPERTY(QColor Color READ color WRITE setColor)
    Q_PROPERTY(int Style READ styleInt WRITE setStyleInt)

public:
    // The old platform's combo styles: csDropDown and csSimple have an edit
    // part, the others only show the chosen item.
    enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

    explicit TQZCustomComboBox(QWidget *parent = nullptr);

    TFrameStyle frameStyle() const { return m_frameStyle; }
    void setFrameStyle(TFrameStyle sides);
    QColor lineColor() const { return m_lineColor; }
    void setLineColor(const QColor &color);
    bool ctl3D() const { return m_ctl3D; }
    void setCtl3D(bool on);
    // The background; a colour other than the information-tip colour is
    // also the one restored when the combo loses the focus.
    QColor color() const;
    void setColor(const QColor &color);
    TComboBoxStyle comboStyle() const { return m_style; }
    virtual void setComboStyle(TComboBoxStyle style);
    bool hasEditPart() const { return m_style == csDropDown || m_style == csSimple; }

    // Draws one item (the current one in the box when `inBox`).
    virtual void DrawItem(QPainter &p, const QRect &rect, int index, bool selected, bool inBox);
    virtual int ItemHeight() const;

protected:
    // Key handling of the old platform's order; true when the key was used.
    virtual bool KeyDown(QKeyEvent *event);
    // A typed character; false drops it.
    virtual bool KeyPress(QChar key);

    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int frameStyleBits() const { return int(m_frameStyle); }
    void setFrameStyleBits(int bits) { setFrameStyle(TFrameStyle(bits)); }
    int styleInt() const { return m_style; }
    void setStyleInt(int s) { setComboStyle(TComboBoxStyle(s)); }
    void applyColor(const QColor &color);

    TFrameStyle m_frameStyle = AllFrameSides;
    QColor m_lineColor = Qt::black;
    bool m_ctl3D = true;
    QColor m_restoreColor;
    TComboBoxStyle m_style = csDropDown;
};

// The owner-drawn combo box: each item may show a picture of ImageList,
// its index kept as decimal text parallel to the items.
class TQZComboBox : public TQZCustomComboBox {
    Q_OBJECT
    Q_PROPERTY(QStringList ImageIndexes READ imageIndexes WRITE setImageIndexes)

public:
    explicit TQZComboBox(QWidget *parent = nullptr);

    QzImageList *imageList() const { return m_imageList; }
    void setImageList(QzImageList *images);
    QStringList imageIndexes() const { return m_imageIndexes; }
    void setImageIndexes(const QStringList &indexes);
    // The picture index of an item; reading past the list first fills it
    // with "0" up to the item.
    int ImageIndex(int item);
    void setImageIndex(int item, int imageIndex);

    void DrawItem(QPainter &p, const QRect &rect, int index, bool selected, bool inBox) override;
    int ItemHeight() const override;

protected:
    bool KeyPress(QChar key) override;

private:
    QPointer<QzImageList> m_imageList;
    QStringList m_imageIndexes;
};

// A combo box bound to one field: it shows the field's text, selecting or
// typing puts the data set into edit mode, and its text is written into
// the field when the record is posted or the combo is left. While the data
// set cannot be edited the choice cannot be changed.
class TQZDBComboBox : public TQZComboBox {
    Q_OBJECT
    Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)
    Q_PROPERTY(QObject *DataSource READ dataSourceObject WRITE setDataSourceObject)
    Q_PROPERTY(bool ReadOnly READ GetReadOnly WRITE SetReadOnly)

public:
    explicit TQZDBComboBox(QWidget *parent = nullptr);
    ~TQZDBComboBox() override;

    TField *GetField() const { return m_link.Field(); }
    TDataSource *GetDataSource() const { return m_link.DataSource(); }
    void SetDataSource(TDataSource *source);
    QString DataField() const { return m_link.FieldName(); }
    void SetDataField(const QString &name);
    bool GetReadOnly() const { return m_link.ReadOnly(); }
    void SetReadOnly(bool on);
    // Replaces the items and shows the field's value among them.
    void SetItems(const QStringList &items);

    // The item text for the list styles, the edit text for the edit styles.
    QString ComboText() const;
    void setComboStyle(TComboBoxStyle style) override;

    void showPopup() override;
    void hidePopup() override;

    const TFieldDataLink &dataLink() const { return m_link; }

protected:
    bool KeyDown(QKeyEvent *event) override;
    bool KeyPress(QChar key) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    QObject *dataSourceObject() const { return GetDataSource(); }
    void setDataSourceObject(QObject *o) { SetDataSource(qobject_cast<TDataSource *>(o)); }
    bool startEdit();
    void setComboText(const QString &text);
    void showField();
    void dataChange();
    void editingChange();
    void updateData();
    void userChange();

    TFieldDataLink m_link;
    bool m_showingField = false; // the choice changes because the field changed
    bool m_keepChoice = false;   // editing starts for a choice already made
};

} // namespace qz
