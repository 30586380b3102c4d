#pragma once

#include "storeerror.h"

#include <QtGlobal>
#include <optional>
#include <type_traits>
#include <utility>

// The outcome of an operation that can fail: its value, or the error saying
// why there is none. The result type of the record store, the data-file code,
// the dBase files and the writers of user files; nothing there throws.
//
// The error is the store's (StoreError) unless a second argument names
// another; such an error type has an ok() that is true only for its "no
// error" value (a default-constructed one), as DBase::Failure does.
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
template<typename T = void, typename E = StoreError>
class [[nodiscard]] Result
{
    static_assert(!std::is_same_v<std::decay_t<T>, E>, "a Result holds a value, not an error");

public:
    Result(const T &value)
        : m_value(value)
    { }
    Result(T &&value)
        : m_value(std::move(value))
    { }
    // A failure. An Ok store error (a mistake of the caller) reads as
    // FileSystemError.
    Result(E error)
        : m_error(std::move(error))
    {
        Q_ASSERT(!m_error.ok());
        if constexpr (std::is_same_v<E, StoreError>) {
            if (m_error.ok())
                m_error.code = StoreCode::FileSystemError;
        }
    }

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    // Ok when there is a value.
    const E &error() const { return m_error; }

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
    E m_error;
};

// An operation without a value (Result<>): the error itself, ok() on
// success, read as the error type is.
template<typename E>
class [[nodiscard]] Result<void, E> : public E
{
public:
    Result() = default;
    Result(const E &error)
        : E(error)
    { }
    Result(E &&error)
        : E(std::move(error))
    { }
    // The store's error from its parts: Result<>(StoreCode::FileNotFound, path).
    template<typename S = E, typename = std::enable_if_t<std::is_same_v<S, StoreError>>>
    Result(int code, QString detail = QString(), int key = -1)
        : E(code, std::move(detail), key)
    { }
    // Not from a bool: `return true;` would read as the error code 1.
    Result(bool) = delete;

    explicit operator bool() const { return this->ok(); }
    const E &error() const { return *this; }
};
