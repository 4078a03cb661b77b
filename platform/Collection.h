#pragma once

// An ordered list of items of one class, each with its own Q_PROPERTYs: the
// grid's columns, a bill structure's field sections, a query rule's sections.
// A component publishes one as a READ-only pointer property and the component
// stream writes it as a collection (tag 14) of items:
//
//     class TMstSection : public TCollectionItem {
//         Q_OBJECT
//         Q_PROPERTY(QString FieldName MEMBER FieldName)
//     public:
//         using TCollectionItem::TCollectionItem;
//         QString FieldName;
//     };
//     class TQZRctStr : ... {
//         Q_PROPERTY(qz::TCollection *MstSections READ MstSections)
//         TCollection *m_sections = TCollection::create<TMstSection>(this);
//     };
//
// A collection class of its own (with look-ups such as IndexOfField) derives
// from TCollection and passes its item class to the constructor.

#include <QList>
#include <QObject>
#include <functional>

namespace qz {

class TCollection;

class TCollectionItem : public QObject {
    Q_OBJECT
public:
    // Joins the collection as its last item (the collection owns it).
    explicit TCollectionItem(TCollection *collection);
    ~TCollectionItem() override;

    TCollection *Collection() const { return m_collection; }
    int Index() const;
    // Copies the stored properties of an item of the same class (owned
    // sub-objects and collections included); override for other rules.
    virtual void Assign(const TCollectionItem &source);

private:
    friend class TCollection;
    TCollection *m_collection;
};

class TCollection : public QObject {
    Q_OBJECT
public:
    using ItemFactory = std::function<TCollectionItem *(TCollection *)>;

    TCollection(const QMetaObject *itemClass, ItemFactory makeItem, QObject *owner);
    ~TCollection() override;

    // A plain collection of Item (Item needs a constructor Item(TCollection *)).
    template <class Item>
    static TCollection *create(QObject *owner)
    {
        return new TCollection(&Item::staticMetaObject, factoryOf<Item>(), owner);
    }
    template <class Item>
    static ItemFactory factoryOf()
    {
        return [](TCollection *c) -> TCollectionItem * { return new Item(c); };
    }

    const QMetaObject *ItemClass() const { return m_itemClass; }
    QObject *Owner() const { return parent(); }
    int Count() const { return int(m_items.size()); }
    TCollectionItem *Items(int index) const { return m_items.at(index); }
    template <class Item>
    Item *ItemAs(int index) const { return static_cast<Item *>(m_items.at(index)); }
    const QList<TCollectionItem *> &items() const { return m_items; }

    TCollectionItem *Add();
    void Delete(int index);
    void Clear();
    void Move(int from, int to);
    void Exchange(int a, int b);
    // Clears this collection and copies every item of the source (same item class).
    virtual void Assign(const TCollection &source);

signals:
    // After items were added, removed, moved or replaced.
    void changed();

private:
    friend class TCollectionItem;
    const QMetaObject *m_itemClass;
    ItemFactory m_makeItem;
    QList<TCollectionItem *> m_items;
};

// Copies the stored, writable Q_PROPERTYs of one object to another of the
// same class, recursing into owned sub-objects and collections.
void copyStoredProperties(const QObject &from, QObject &to);

} // namespace qz
