#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <utility>

// Base of every observable: views connect to changed() and rebuild.
// A change made inside a held value (a field of a listed record, say) is
// followed by an explicit refresh().
class Observable : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void refresh() { emit changed(); }

signals:
    void changed();
};

// An observable single value.
template <class T>
class Rx : public Observable {
public:
    explicit Rx(T initial = T{}, QObject *parent = nullptr) : Observable(parent), m_value(std::move(initial)) {}

    const T &value() const { return m_value; }
    const T &operator()() const { return m_value; }

    // Sets the value; notifies when it differs (always, for types without ==).
    void set(T v)
    {
        if constexpr (requires(const T &a, const T &b) { a == b; }) {
            if (m_value == v)
                return;
        }
        m_value = std::move(v);
        emit changed();
    }

    // Direct access for in-place changes; call refresh() afterwards.
    T &edit() { return m_value; }

private:
    T m_value;
};

// An observable list. Every mutating operation notifies once.
template <class T>
class RxList : public Observable {
public:
    explicit RxList(QObject *parent = nullptr) : Observable(parent) {}

    const QList<T> &items() const { return m_items; }
    qsizetype size() const { return m_items.size(); }
    bool isEmpty() const { return m_items.isEmpty(); }
    const T &at(qsizetype i) const { return m_items.at(i); }
    const T &operator[](qsizetype i) const { return m_items.at(i); }
    auto begin() const { return m_items.cbegin(); }
    auto end() const { return m_items.cend(); }
    qsizetype indexOf(const T &v) const { return m_items.indexOf(v); }

    void append(T v) { m_items.append(std::move(v)); emit changed(); }
    void insert(qsizetype i, T v) { m_items.insert(i, std::move(v)); emit changed(); }
    void replace(qsizetype i, T v) { m_items.replace(i, std::move(v)); emit changed(); }
    void removeAt(qsizetype i) { m_items.removeAt(i); emit changed(); }
    bool removeOne(const T &v)
    {
        const bool removed = m_items.removeOne(v);
        if (removed)
            emit changed();
        return removed;
    }
    void clear() { m_items.clear(); emit changed(); }
    void assign(QList<T> items) { m_items = std::move(items); emit changed(); }

    // Direct access for batch changes; call refresh() afterwards.
    QList<T> &edit() { return m_items; }

private:
    QList<T> m_items;
};

// An observable map from text keys to JSON values.
class RxMap : public Observable {
    Q_OBJECT
public:
    explicit RxMap(QObject *parent = nullptr) : Observable(parent) {}

    const QJsonObject &object() const { return m_map; }
    bool contains(const QString &key) const { return m_map.contains(key); }
    QJsonValue value(const QString &key) const { return m_map.value(key); }
    qsizetype size() const { return m_map.size(); }

    void insert(const QString &key, const QJsonValue &v) { m_map.insert(key, v); emit changed(); }
    void remove(const QString &key)
    {
        if (m_map.contains(key)) {
            m_map.remove(key);
            emit changed();
        }
    }
    void clear() { m_map = {}; emit changed(); }
    void assign(QJsonObject map) { m_map = std::move(map); emit changed(); }
    QJsonObject &edit() { return m_map; }

private:
    QJsonObject m_map;
};
