#pragma once

#include "storeerror.h"

#include <QtGlobal>
#include <optional>
#include <type_traits>
#include <utility>

// The outcome of an operation that can fail: its value, or the store's error
// (StoreError) saying why there is none. The result type of the record store,
// the data-file code and the writers of user files; nothing there throws.
//
//     Result<qint64> n = table.records();
//     if (!n)
//         return n.error();
//     use(*n);
//
// Result<> (Result<void>) is an operation without a value: it is the error
// itself, Ok on success, so callers read code, detail, key, ok() and
// message() from it as from a StoreError.
//
// Both are [[nodiscard]]: a failure nobody looks at does not compile (the
// build treats warnings as errors). Where dropping one is right, say why and
// discard it explicitly with a cast to void.
template<typename T = void>
class [[nodiscard]] Result
{
    static_assert(!std::is_same_v<std::decay_t<T>, StoreError>, "a Result holds a value, not an error");

public:
    Result(const T &value)
        : m_value(value)
    { }
    Result(T &&value)
        : m_value(std::move(value))
    { }
    // A failure. An Ok error (a mistake of the caller) reads as FileSystemError.
    Result(StoreError error)
        : m_error(std::move(error))
    {
        Q_ASSERT(!m_error.ok());
        if (m_error.ok())
            m_error.code = StoreCode::FileSystemError;
    }

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    // Ok when there is a value.
    const StoreError &error() const { return m_error; }

    // The value; only when ok().
    T &value() &
    {
        Q_ASSERT(ok());
        return *m_value;
    }
    const T &value() const &
    {
        Q_ASSERT(ok());
        return *m_value;
    }
    T &&value() &&
    {
        Q_ASSERT(ok());
        return std::move(*m_value);
    }
    T &operator*() & { return value(); }
    const T &operator*() const & { return value(); }
    T &&operator*() && { return std::move(*this).value(); }
    T *operator->() { return &value(); }
    const T *operator->() const { return &value(); }

    // The value, or `fallback` on failure.
    template<typename U>
    T valueOr(U &&fallback) const &
    {
        return ok() ? *m_value : static_cast<T>(std::forward<U>(fallback));
    }
    template<typename U>
    T valueOr(U &&fallback) &&
    {
        return ok() ? std::move(*m_value) : static_cast<T>(std::forward<U>(fallback));
    }

private:
    std::optional<T> m_value;
    StoreError m_error;
};

template<>
class [[nodiscard]] Result<void> : public StoreError
{
public:
    Result() = default;
    Result(const StoreError &error)
        : StoreError(error)
    { }
    Result(StoreError &&error)
        : StoreError(std::move(error))
    { }
    Result(int code, QString detail = QString(), int key = -1)
        : StoreError(code, std::move(detail), key)
    { }

    explicit operator bool() const { return ok(); }
    const StoreError &error() const { return *this; }
};
