/*
 * Holds one copyable value of arbitrary type behind a small virtual interface and hands it back
 * only to a caller that names the stored type. Construction wraps the value in a typed holder, and
 * copying goes through that holder's virtual clone, so two copies do not share a holder. The
 * pointer forms of any_cast compare typeid before they downcast and report a mismatch as null; the
 * value form turns that null into an exception.
 */
#pragma once

#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "cppmicroservices/FrameworkExport.h"

namespace cppmicroservices {

// Type-erased holder of one copyable value.
class Any {
public:
    Any() = default;

    // Disabled for Any itself: for a non-const Any this forwarding constructor would otherwise
    // beat the copy constructor and nest one holder in another. Because of decay_t, a string
    // literal is stored as const char*, not as std::string.
    template <typename T,
              typename = std::enable_if_t<!std::is_same<std::decay_t<T>, Any>::value>>
    Any(T&& value) : holder_(std::make_unique<Holder<std::decay_t<T>>>(std::forward<T>(value))) {}

    Any(const Any& other) : holder_(other.holder_ ? other.holder_->clone() : nullptr) {}
    Any(Any&&) noexcept = default;
    Any& operator=(const Any& other) {
        // The copy is finished before the swap, so a clone that throws leaves the target
        // unchanged, and self-assignment works.
        Any(other).swap(*this);
        return *this;
    }
    Any& operator=(Any&&) noexcept = default;

    void swap(Any& other) noexcept { holder_.swap(other.holder_); }
    bool Empty() const { return !holder_; }
    // typeid of the held value; typeid(void) when empty.
    const std::type_info& Type() const { return holder_ ? holder_->type() : typeid(void); }
    std::string ToString() const { return holder_ ? holder_->toString() : std::string(); }

private:
    template <typename T>
    friend const T* any_cast(const Any* any);

    struct HolderBase {
        virtual ~HolderBase() = default;
        virtual const std::type_info& type() const = 0;
        virtual std::unique_ptr<HolderBase> clone() const = 0;
        virtual std::string toString() const = 0;
    };

    template <typename T>
    struct Holder final : HolderBase {
        template <typename U>
        explicit Holder(U&& v) : value(std::forward<U>(v)) {}
        const std::type_info& type() const override { return typeid(T); }
        std::unique_ptr<HolderBase> clone() const override {
            return std::make_unique<Holder<T>>(value);
        }
        std::string toString() const override { return stringify(value, 0); }

        // Preferred when the value can be streamed, since the argument 0 is an int and matches
        // exactly. Without a suitable operator<< the return type fails to substitute, and the long
        // overload supplies the implementation's type name instead.
        template <typename U>
        static auto stringify(const U& v, int) -> decltype(std::declval<std::ostream&>() << v,
                                                           std::string()) {
            std::ostringstream out;
            out << v;
            return out.str();
        }
        template <typename U>
        static std::string stringify(const U&, long) {
            return typeid(U).name();
        }

        T value;
    };

    std::unique_ptr<HolderBase> holder_;
};

// Thrown by any_cast on a type mismatch.
class BadAnyCastException : public std::bad_cast {
public:
    explicit BadAnyCastException(std::string message = "cppmicroservices::BadAnyCastException")
        : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

template <typename T>
const T* any_cast(const Any* any) {
    if (any == nullptr || any->Type() != typeid(T)) {
        return nullptr;
    }
    // The typeid check above makes this static_cast valid. The pointer refers into the holder and
    // dies with it.
    return &static_cast<const Any::Holder<T>*>(any->holder_.get())->value;
}

template <typename T>
T* any_cast(Any* any) {
    return const_cast<T*>(any_cast<T>(static_cast<const Any*>(any)));
}

template <typename T>
T any_cast(const Any& any) {
    using V = std::remove_cv_t<std::remove_reference_t<T>>;
    // Reference and cv-qualifiers are stripped first, so any_cast<const std::string&> looks for a
    // std::string and returns a reference into the Any.
    const V* value = any_cast<V>(&any);
    if (value == nullptr) {
        throw BadAnyCastException(std::string("Failed to convert from cppmicroservices::Any type ") +
                                  any.Type().name() + " to target type " + typeid(V).name());
    }
    return *value;
}

}  // namespace cppmicroservices
