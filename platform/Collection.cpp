/*
 * Keeps an ordered list of items in step with QObject ownership and copies items by their stored
 * properties. An item enters the list in its constructor and leaves it in its destructor, so
 * deleting an item directly is also allowed. Code that removes several items first clears their
 * back pointers, which keeps them from touching the list or signalling one by one. Assigning a
 * collection rebuilds it through Add and copies into the new items.
 */
#include "platform/Collection.h"

#include <QMetaProperty>
#include <stdexcept>

namespace qz {

TCollectionItem::TCollectionItem(TCollection *collection)
    : QObject(collection), m_collection(collection)
{
    // No changed() here, since the derived item is not built yet; Add() emits it afterwards. With
    // a null collection the item stands alone and its Index() is -1.
    if (m_collection)
        m_collection->m_items.append(this);
}

TCollectionItem::~TCollectionItem()
{
    if (m_collection) {
        m_collection->m_items.removeOne(this);
        emit m_collection->changed();
    }
}

int TCollectionItem::Index() const
{
    return m_collection ? int(m_collection->m_items.indexOf(const_cast<TCollectionItem *>(this))) : -1;
}

void TCollectionItem::Assign(const TCollectionItem &source)
{
    copyStoredProperties(source, *this);
}

TCollection::TCollection(const QMetaObject *itemClass, ItemFactory makeItem, QObject *owner)
    : QObject(owner), m_itemClass(itemClass), m_makeItem(std::move(makeItem))
{
}

TCollection::~TCollection()
{
    // Items go before QObject's destructor would delete them as children,
    // so their destructors never reach a half-destroyed collection.
    const QList<TCollectionItem *> items = std::exchange(m_items, {});
    for (TCollectionItem *item : items) {
        item->m_collection = nullptr;
        delete item;
    }
}

TCollectionItem *TCollection::Add()
{
    TCollectionItem *item = m_makeItem(this);
    // The factory's constructor call has already put the item in a list, so this catches a factory
    // that ignored its argument.
    if (item->m_collection != this)
        throw std::logic_error("collection item made for another collection");
    emit changed();
    return item;
}

void TCollection::Delete(int index)
{
    // The item's destructor takes it off the list and emits changed(). The index must be in range.
    delete m_items.at(index);
}

void TCollection::Clear()
{
    if (m_items.isEmpty())
        return;
    // Detached items skip the signal in their destructors, so listeners get a single changed()
    // after the list is empty.
    const QList<TCollectionItem *> items = std::exchange(m_items, {});
    for (TCollectionItem *item : items) {
        item->m_collection = nullptr;
        delete item;
    }
    emit changed();
}

void TCollection::Move(int from, int to)
{
    m_items.move(from, to);
    emit changed();
}

void TCollection::Exchange(int a, int b)
{
    m_items.swapItemsAt(a, b);
    emit changed();
}

void TCollection::Assign(const TCollection &source)
{
    // Clearing first would destroy the items about to be copied.
    if (&source == this)
        return;
    // Clear and Add would each signal; blocking leaves one changed() at the end. The earlier state
    // is put back, also on an exception, so a caller's own blocking survives.
    const bool signalsWereBlocked = blockSignals(true);
    try {
        Clear();
        for (const TCollectionItem *item : source.m_items)
            Add()->Assign(*item);
    } catch (...) {
        blockSignals(signalsWereBlocked);
        throw;
    }
    blockSignals(signalsWereBlocked);
    emit changed();
}

void copyStoredProperties(const QObject &from, QObject &to)
{
    const QMetaObject *meta = from.metaObject();
    if (to.metaObject() != meta)
        throw std::logic_error("copyStoredProperties between different classes");
    // Starting past QObject's own properties leaves objectName alone, so a copy does not take over
    // the source's name.
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
        const QMetaProperty p = meta->property(i);
        if (!p.isStored() || !p.isReadable())
            continue;
        if (p.metaType().flags() & QMetaType::PointerToQObject) {
            QObject *value = p.read(&from).value<QObject *>();
            QObject *target = p.read(&to).value<QObject *>();
            if (auto *c = qobject_cast<TCollection *>(value)) {
                if (auto *tc = qobject_cast<TCollection *>(target))
                    tc->Assign(*c);
                continue;
            }
            // An owned sub-object is copied by content into the target's counterpart, since
            // sharing the pointer would give two owners. A reference to an object owned elsewhere
            // falls through and is written as a pointer.
            if (value && value->parent() == &from) {
                if (target && target->metaObject() == value->metaObject())
                    copyStoredProperties(*value, *target);
                continue;
            }
        }
        if (p.isWritable())
            p.write(&to, p.read(&from));
    }
}

} // namespace qz
