#pragma once
// A window that is built the first time something uses it: windows the user has not opened
// cost nothing at start-up.
#include <functional>
#include <memory>
#include <utility>

template <class T>
class TLazyWindow {
public:
    using TMaker = std::function<std::unique_ptr<T>()>;

    TLazyWindow() = default;
    explicit TLazyWindow(TMaker make) : FMake(std::move(make)) {}

    // The window, built now when it does not exist yet; null once reset.
    T* get() { return FMake ? get(FMake) : FWindow.get(); }
    // The same, built by make: for an owner that makes its own windows where it uses them.
    template <class Make>
    T* get(const Make& make)
    {
        if (!FWindow) {
            std::unique_ptr<T> made = make();
            // Freed by the code that built it: the window's class need be complete only there.
            FWindow = TOwned(made.release(), [](T* window) { std::default_delete<T>()(window); });
        }
        return FWindow.get();
    }
    T& operator*() { return *get(); }
    T* operator->() { return get(); }
    // True while the window exists or can still be built.
    explicit operator bool() const { return FWindow || FMake; }
    // True once the window exists.
    bool built() const { return FWindow != nullptr; }
    // Frees the window, and no new one is built.
    void reset()
    {
        FMake = nullptr;
        FWindow.reset();
    }

private:
    using TOwned = std::unique_ptr<T, void (*)(T*)>;
    TMaker FMake;
    TOwned FWindow{nullptr, nullptr};
};

// A handle on a lazy window that another object owns: it builds the window when used.
template <class T>
class TLazyWindowRef {
public:
    TLazyWindowRef() = default;
    TLazyWindowRef(TLazyWindow<T>* window) : FWindow(window) {}

    T* get() const { return FWindow ? FWindow->get() : nullptr; }
    T& operator*() const { return *get(); }
    T* operator->() const { return get(); }
    explicit operator bool() const { return FWindow && *FWindow; }

private:
    TLazyWindow<T>* FWindow = nullptr;
};
