#include <gtest/gtest.h>

#include <QApplication>
#include <clocale>

#include "tests/common/TestSupport.h"

int main(int argc, char** argv)
{
    vt::test::InitTestEnvironment();
    ::testing::InitGoogleTest(&argc, argv);
    int rc = 0;
    {
        QApplication app(argc, argv);
        // Numbers are parsed and written with "." whatever the locale.
        std::setlocale(LC_NUMERIC, "C");
        rc = RUN_ALL_TESTS();
    }
    vt::test::CleanupTestEnvironment();
    return rc;
}
