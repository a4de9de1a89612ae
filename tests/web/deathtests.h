// Put in front of every unit test of the browser build: GoogleTest has no
// death tests there (node cannot fork). The runner filters the death test
// suites out; these stand-ins keep their code compiling (statement and
// expectation are compiled, never run), whatever the expectation's
// type, a pattern or a matcher.
#pragma once

#include <gtest/gtest.h>

#if !GTEST_HAS_DEATH_TEST
#define QUB_NO_DEATH_TEST(statement, expectation) \
    if (::testing::internal::AlwaysTrue())         \
    {                                              \
    }                                              \
    else                                           \
    {                                              \
        statement;                                 \
        (void)(expectation);                       \
    }
#define EXPECT_DEATH(statement, expectation) QUB_NO_DEATH_TEST(statement, expectation)
#define ASSERT_DEATH(statement, expectation) QUB_NO_DEATH_TEST(statement, expectation)
#define EXPECT_EXIT(statement, predicate, expectation) QUB_NO_DEATH_TEST(statement, expectation)
#define ASSERT_EXIT(statement, predicate, expectation) QUB_NO_DEATH_TEST(statement, expectation)
#endif
