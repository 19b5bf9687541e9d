#pragma once

#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

// One process-wide registry mapping a controller or service type to one instance.
// Registration stores a factory; the first lookup constructs the instance and then
// runs its onInit() once (when the type has one). A second registration of a type
// keeps the first entry.
class Registry {
public:
    static Registry &instance();

    template <class T>
    void lazyPut(std::function<T *()> factory = [] { return new T(); })
    {
        const auto key = std::type_index(typeid(T));
        if (m_entries.count(key))
            return;
        Entry e;
        e.factory = [factory]() -> std::shared_ptr<void> {
            T *obj = factory();
            return std::shared_ptr<void>(obj, [](void *p) { delete static_cast<T *>(p); });
        };
        e.init = [](void *p) {
            if constexpr (requires(T &t) { t.onInit(); })
                static_cast<T *>(p)->onInit();
        };
        m_entries.emplace(key, std::move(e));
    }

    // Registers an instance that already exists (the registry takes ownership).
    // onInit is not run: the caller built it the way it wants.
    template <class T>
    void put(T *obj)
    {
        const auto key = std::type_index(typeid(T));
        if (m_entries.count(key))
            return;
        Entry e;
        e.object = std::shared_ptr<void>(obj, [](void *p) { delete static_cast<T *>(p); });
        m_order.push_back(key);
        m_entries.emplace(key, std::move(e));
    }

    template <class T>
    bool isRegistered() const
    {
        return m_entries.count(std::type_index(typeid(T))) > 0;
    }

    template <class T>
    bool isConstructed() const
    {
        auto it = m_entries.find(std::type_index(typeid(T)));
        return it != m_entries.end() && it->second.object;
    }

    // The instance of T, constructed (and initialised) at the first call;
    // nullptr when T was never registered.
    template <class T>
    T *find()
    {
        const auto key = std::type_index(typeid(T));
        auto it = m_entries.find(key);
        if (it == m_entries.end())
            return nullptr;
        if (!it->second.object) {
            auto obj = it->second.factory();
            it->second.object = obj;
            m_order.push_back(key);
            // onInit may look up other types, which can rehash the map: keep obj alive locally.
            if (auto init = it->second.init)
                init(obj.get());
        }
        return static_cast<T *>(m_entries.find(key)->second.object.get());
    }

    // Destroys every instance, newest first, and forgets all registrations (tests).
    void reset();

private:
    struct Entry {
        std::function<std::shared_ptr<void>()> factory;
        std::function<void(void *)> init;
        std::shared_ptr<void> object;
    };
    std::unordered_map<std::type_index, Entry> m_entries;
    std::vector<std::type_index> m_order;
};
