// Method references, method lists and notify chains.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "editor/CodeEditMiscClasses.h"

namespace {

// Test handler that appends its tag to a shared log, so the log spells out which handlers ran and
// in what order; Other appends the upper-case tag, Fail throws, and Key clears the key when the
// tag is 'z'.
struct Recorder : TObject {
    std::string* log;
    char tag;
    Recorder(std::string* l, char t) : log(l), tag(t) {}
    void Notify(TObject*) { *log += tag; }
    void Other(TObject*) { *log += static_cast<char>(tag - 'a' + 'A'); }
    void Fail(TObject*) { throw std::runtime_error("handler failed"); }
    void Key(TObject*, uint16_t& key, TShiftState) { *log += tag; if (tag == 'z') key = 0; }
};

// Inherits the constructors of TCodeNotifyEventChain and adds nothing; the tests use it as the
// chain under test.
class TestChain : public TCodeNotifyEventChain {
public:
    using TCodeNotifyEventChain::TCodeNotifyEventChain;
};

} // namespace

TEST(CodeEditMethods, EqualityByObjectAndCode)
{
    std::string log;
    Recorder a(&log, 'a'), b(&log, 'b');
    using M = TMethod<void(TObject*)>;
    // Two methods are equal only when both the object and the member function match.
    EXPECT_EQ(M(&a, &Recorder::Notify), M(&a, &Recorder::Notify));
    EXPECT_NE(M(&a, &Recorder::Notify), M(&b, &Recorder::Notify));
    EXPECT_NE(M(&a, &Recorder::Notify), M(&a, &Recorder::Other));
    // A default method and one built on a null object both test false.
    EXPECT_FALSE(static_cast<bool>(M()));
    EXPECT_FALSE(static_cast<bool>(M(static_cast<Recorder*>(nullptr), &Recorder::Notify)));
    static const int key = 0;
    // A callable cannot be compared, so the address of key identifies it: the keyed method equals
    // any other built from the same object and key, even one with a null callable.
    const M keyed(&a, &key, [&](TObject*) { log += 'k'; });
    EXPECT_EQ(keyed, M(&a, &key, nullptr));
    EXPECT_NE(keyed, M(&a, &Recorder::Notify));
    keyed(nullptr);
    EXPECT_EQ(log, "k");
}

TEST(CodeEditMethods, ListAddsInOrderAndRemovesTheNewestEqual)
{
    std::string log;
    Recorder a(&log, 'a'), b(&log, 'b'), z(&log, 'z');
    TMethodList<void(TObject*, uint16_t&, TShiftState)> list;
    list.Add({&a, &Recorder::Key});
    list.Add({&b, &Recorder::Key});
    list.Add({&a, &Recorder::Key});
    // Adding an empty method is ignored, which is why three entries remain after four Add calls.
    list.Add({});
    ASSERT_EQ(list.Count(), 3);
    // Only the newest of the two equal entries goes, leaving a then b, as the order "abz" below
    // shows.
    list.Remove({&a, &Recorder::Key});
    ASSERT_EQ(list.Count(), 2);
    list.Add({&z, &Recorder::Key});
    uint16_t key = 65;
    // Walking from the newest entry down and stopping once key is 0 lets z, which clears the key,
    // keep a and b from running.
    for (int i = list.Count(); i-- > 0 && key != 0;) list[i](nullptr, key, TShiftState{ssShift});
    EXPECT_EQ(log, "z");
    EXPECT_EQ(key, 0);
    key = 65;
    log.clear();
    for (int i = 0; i < list.Count(); ++i) list[i](nullptr, key, {});
    EXPECT_EQ(log, "abz");
}

TEST(CodeEditMethods, ChainFiresInOrderWithSender)
{
    std::string log;
    Recorder a(&log, 'a'), b(&log, 'b');
    TObject sender;
    TObject* seen = nullptr;
    static const int key = 0;
    // The chain is built with sender, which every handler then receives as its argument.
    TestChain chain(&sender);
    chain.Add({&a, &Recorder::Notify});
    chain.Add({&b, &Recorder::Notify});
    chain.Add({&a, &Recorder::Other});
    chain.Add({&a, &key, [&](TObject* s) { seen = s; }});
    chain.Fire();
    EXPECT_EQ(log, "abA");
    EXPECT_EQ(seen, &sender);

    // Remove deletes every equal entry.
    chain.Add({&a, &Recorder::Notify});
    // Unlike the list's Remove, this drops both equal copies of a.Notify, leaving three entries.
    chain.Remove({&a, &Recorder::Notify});
    EXPECT_EQ(chain.Count(), 3);
    log.clear();
    chain.Fire();
    EXPECT_EQ(log, "bA");
}

TEST(CodeEditMethods, ChainRejectsEmptyMethods)
{
    // Empty methods are refused with ECodeMethodChain rather than skipped.
    TestChain chain;
    try {
        chain.Add({});
        FAIL() << "no exception";
    } catch (const ECodeMethodChain& e) {
        EXPECT_STREQ(e.what(), "TCodeNotifyEventChain.Entry : the parameter `AEvent' must be specified.");
    }
    try {
        chain.Remove({});
        FAIL() << "no exception";
    } catch (const ECodeMethodChain& e) {
        EXPECT_STREQ(e.what(), "TCodeNotifyEventChain.Remove: the parameter `AEvent' must be specified.");
    }
}

TEST(CodeEditMethods, ChainExceptionHook)
{
    std::string log;
    Recorder a(&log, 'a'), bad(&log, 'x'), b(&log, 'b');
    // Built with no sender, so the chain passes itself as the sender, as the hook below checks.
    TestChain chain;
    chain.Add({&a, &Recorder::Notify});
    chain.Add({&bad, &Recorder::Fail});
    chain.Add({&b, &Recorder::Notify});

    // Without a hook the exception leaves Fire after the handlers before it ran.
    EXPECT_THROW(chain.Fire(), std::runtime_error);
    EXPECT_EQ(log, "a");

    // The hook sees the exception and decides whether the rest run.
    int hooked = 0;
    // The hook gets the sender, the caught exception and a flag that starts true; leaving it true
    // lets b still run.
    chain.OnException = [&](TObject* sender, std::exception_ptr e, bool& doContinue) {
        ++hooked;
        EXPECT_EQ(sender, &chain);
        try {
            std::rethrow_exception(e);
        } catch (const std::runtime_error& err) {
            EXPECT_STREQ(err.what(), "handler failed");
        }
        EXPECT_TRUE(doContinue);
    };
    log.clear();
    chain.Fire();
    EXPECT_EQ(log, "ab");
    // Clearing the flag stops the remaining handlers, and this hook does not count, so hooked
    // stays 1.
    chain.OnException = [&](TObject*, std::exception_ptr, bool& doContinue) { doContinue = false; };
    log.clear();
    chain.Fire();
    EXPECT_EQ(log, "a");
    EXPECT_EQ(hooked, 1);
}
