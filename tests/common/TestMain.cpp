/*
 * Runs every test between setting up and removing the process's scratch environment.
 */
#include <gtest/gtest.h>

#include "tests/common/TestSupport.h"

int main(int argc, char** argv)
{
    vt::test::InitTestEnvironment();
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    vt::test::CleanupTestEnvironment();
    return rc;
}
