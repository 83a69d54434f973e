#pragma once

#include "masterdata/RegisterFixture.h"

namespace admintest {

// The registers' fixture (an account set, the administrator logged in, scripted boxes) with
// the home folder as the program folder.
class AdminTest : public mdtest::RegisterTest {
protected:
    void SetUp() override
    {
        RegisterTest::SetUp();
        module->session().ProgramFolder = fixture->home() + QLatin1Char('/');
    }
    void loginAs(const QString& loginName, const QString& code)
    {
        module->session().OperatorLoginName = loginName;
        module->session().OperatorCode = code;
    }
};

#define ADMIN_ON_BOTH_ENGINES(Suite) MASTERDATA_ON_BOTH_ENGINES(Suite)

}  // namespace admintest
