// Support classes of the editor: method chains, option objects, internal images.
#include "editor/CodeEditMiscClasses.h"

#include <algorithm>

void TCodeMethodChain::Add(const Method& AEvent)
{
    if (!AEvent) throw ECodeMethodChain(std::string(ClassName()) + ".Entry : the parameter `AEvent' must be specified.");
    FItems.push_back(AEvent);
}

void TCodeMethodChain::Remove(const Method& AEvent)
{
    if (!AEvent) throw ECodeMethodChain(std::string(ClassName()) + ".Remove: the parameter `AEvent' must be specified.");
    for (auto i = FItems.size(); i-- > 0;)
        if (FItems[i] == AEvent) FItems.erase(FItems.begin() + static_cast<std::ptrdiff_t>(i));
}

void TCodeMethodChain::Fire()
{
    // A handler may add or remove handlers: walk a copy.
    const std::vector<Method> items = FItems;
    for (const Method& m : items) {
        try {
            DoFire(m);
        } catch (...) {
            if (!OnException) throw;
            bool doContinue = true;
            OnException(this, std::current_exception(), doContinue);
            if (!doContinue) return;
        }
    }
}
