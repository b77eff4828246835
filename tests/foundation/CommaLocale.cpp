// Runs the number suite with the user's locale set to German, where "," is the decimal
// separator, as a user's desktop may have it.
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <locale>

namespace {
class CommaLocale : public ::testing::Environment {
public:
    void SetUp() override
    {
        const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "de_DE"};
        for (const char* n : names)
            if (std::setlocale(LC_ALL, n)) {
                std::locale::global(std::locale(n));
                ASSERT_STREQ(std::localeconv()->decimal_point, ",");
                return;
            }
        GTEST_SKIP() << "locale de_DE.UTF-8 is not installed (scripts/ensure-packages.sh generates it)";
    }
};
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new CommaLocale);
} // namespace

TEST(CommaLocale, IsActive)
{
    EXPECT_STREQ(std::localeconv()->decimal_point, ",");
}
