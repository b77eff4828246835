#pragma once
// Support classes of the editor: comparable method references and their lists and chains, the
// option objects the editor publishes (selected colours, gutter, bookmark options, glyph), the
// shared internal images and the abstract search-engine base.
#include <array>
#include <cstring>
#include <exception>
#include <functional>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "editor/CodeEditTypes.h"

// A handler bound to an object. Two references are equal when they name the same object and the
// same code, so a handler added to a list can be removed again by building the reference anew:
//   list.Add({this, &TEditor::KeyDown});  ...  list.Remove({this, &TEditor::KeyDown});
// A callable without a member function is given an explicit code key (any address that stands for it).
template <typename Sig>
class TMethod;

template <typename R, typename... Args>
class TMethod<R(Args...)> {
public:
    TMethod() = default;

    template <class C>
    TMethod(C* Object, R (C::*Code)(Args...)) : FObject(Object), FType(&typeid(Code))
    {
        StoreCode(Code);
        if (Object && Code)
            FCall = [Object, Code](Args... args) -> R { return (Object->*Code)(std::forward<Args>(args)...); };
    }

    template <class C>
    TMethod(const C* Object, R (C::*Code)(Args...) const) : FObject(Object), FType(&typeid(Code))
    {
        StoreCode(Code);
        if (Object && Code)
            FCall = [Object, Code](Args... args) -> R { return (Object->*Code)(std::forward<Args>(args)...); };
    }

    TMethod(const void* Object, const void* CodeKey, std::function<R(Args...)> Call)
        : FObject(Object), FType(&typeid(const void*)), FCall(std::move(Call))
    {
        StoreCode(CodeKey);
        if (!CodeKey) FCall = nullptr;
    }

    // False for an empty reference (no object or no code).
    explicit operator bool() const { return static_cast<bool>(FCall); }
    const void* Object() const { return FObject; }

    R operator()(Args... args) const { return FCall(std::forward<Args>(args)...); }

    friend bool operator==(const TMethod& a, const TMethod& b)
    {
        if (a.FObject != b.FObject) return false;
        if ((a.FType == nullptr) != (b.FType == nullptr)) return false;
        if (a.FType && *a.FType != *b.FType) return false;
        return a.FCode == b.FCode;
    }
    friend bool operator!=(const TMethod& a, const TMethod& b) { return !(a == b); }

private:
    // Room for any member function pointer of the ABI (two words).
    using CodeBytes = std::array<unsigned char, 2 * sizeof(void*)>;

    template <typename P>
    void StoreCode(const P& code)
    {
        static_assert(sizeof(P) <= sizeof(CodeBytes), "member pointer larger than expected");
        FCode.fill(0);
        std::memcpy(FCode.data(), &code, sizeof(P));
    }

    const void* FObject = nullptr;
    const std::type_info* FType = nullptr;
    CodeBytes FCode{};
    std::function<R(Args...)> FCall;
};

// Method references in the order of adding. Add appends (empty references are ignored); Remove
// deletes the most recently added equal reference.
template <typename Sig>
class TMethodList {
public:
    using Method = TMethod<Sig>;

    void Add(const Method& AMethod)
    {
        if (AMethod) FItems.push_back(AMethod);
    }
    void Remove(const Method& AMethod)
    {
        for (auto i = FItems.size(); i-- > 0;)
            if (FItems[i] == AMethod) {
                FItems.erase(FItems.begin() + static_cast<std::ptrdiff_t>(i));
                return;
            }
    }
    int Count() const { return static_cast<int>(FItems.size()); }
    const Method& Items(int Index) const { return FItems.at(static_cast<std::size_t>(Index)); }
    const Method& operator[](int Index) const { return Items(Index); }

private:
    std::vector<Method> FItems;
};

// Notify handlers called in the order of adding. An exception in a handler goes to OnException
// when it is set, which answers whether to go on; without it the exception propagates.
class TCodeMethodChain : public TObject {
public:
    using Method = TMethod<void(TObject*)>;
    using TExceptionEvent = std::function<void(TObject* Sender, std::exception_ptr E, bool& DoContinue)>;

    // Raises ECodeMethodChain for an empty reference.
    void Add(const Method& AEvent);
    // Deletes every equal reference; raises ECodeMethodChain for an empty one.
    void Remove(const Method& AEvent);
    void Fire();
    int Count() const { return static_cast<int>(FItems.size()); }

    TExceptionEvent OnException;

protected:
    virtual const char* ClassName() const { return "TCodeMethodChain"; }
    virtual void DoFire(const Method& AEvent) = 0;

private:
    std::vector<Method> FItems;
};

// The chain whose handlers receive Sender.
class TCodeNotifyEventChain : public TCodeMethodChain {
public:
    explicit TCodeNotifyEventChain(TObject* ASender = nullptr) : FSender(ASender) {}
    TObject* Sender() const { return FSender; }
    void SetSender(TObject* Value) { FSender = Value; }

protected:
    const char* ClassName() const override { return "TCodeNotifyEventChain"; }
    void DoFire(const Method& AEvent) override { AEvent(FSender); }

private:
    TObject* FSender;
};
