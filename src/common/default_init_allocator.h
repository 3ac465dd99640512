#pragma once

#include <memory>
#include <new>
#include <utility>

namespace cellora {

// An allocator whose containers leave new elements of trivial types uninitialised when no
// value is given: `resize` then costs nothing per element, for buffers that are written whole
// right after growing.
template<typename T, typename Base = std::allocator<T>> class DefaultInitAllocator : public Base
{
    using Traits = std::allocator_traits<Base>;

public:
    template<typename U> struct rebind
    {
        using other = DefaultInitAllocator<U, typename Traits::template rebind_alloc<U>>;
    };

    using Base::Base;

    template<typename U> void construct(U *p) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        ::new (static_cast<void *>(p)) U;
    }

    template<typename U, typename... Args> void construct(U *p, Args &&...args)
    {
        Traits::construct(static_cast<Base &>(*this), p, std::forward<Args>(args)...);
    }
};

} // namespace cellora
