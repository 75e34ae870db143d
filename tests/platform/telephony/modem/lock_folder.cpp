// Every case of this program locks its modems in a folder of its own, never in the system's
// /run/lock.
#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

class LockFolder : public ::testing::Environment {
  public:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        qputenv("KESTRIN_LOCK_DIR", dir_.path().toUtf8());
    }
    void TearDown() override { qunsetenv("KESTRIN_LOCK_DIR"); }

  private:
    QTemporaryDir dir_;
};

[[maybe_unused]] ::testing::Environment* const kLockFolder =
    ::testing::AddGlobalTestEnvironment(new LockFolder);

}  // namespace
