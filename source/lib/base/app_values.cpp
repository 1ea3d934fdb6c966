/*
 * Defines every accessor declared in the header the same way: a function returning a reference to
 * its own function-local static, so each value is built on its first call and lives until the
 * process ends.
 */
#include "lib/base/app_values.h"

namespace duvo3 {

// With no extra macro arguments the braces value-initialise, giving empty strings and containers,
// false, zero and null pointers. C++ builds a function-local static once even under concurrent
// first calls, but later access through the reference takes no lock.
#define DUVO3_VALUE(Type, Name, ...)  \
  Type& Name() {                      \
    static Type value{__VA_ARGS__};   \
    return value;                     \
  }

// Only AppName and DefaultCipherKey among the texts start non-empty.
DUVO3_VALUE(std::string, AppName, kDefaultAppName)
DUVO3_VALUE(std::string, AppFolder)
DUVO3_VALUE(std::string, ExeFolder)
DUVO3_VALUE(std::string, DllFolder)
DUVO3_VALUE(std::string, ProgramFileName)
DUVO3_VALUE(std::string, AppId)
DUVO3_VALUE(std::string, LaunchParams)
DUVO3_VALUE(std::string, HostLogPath)
DUVO3_VALUE(std::string, AppLogPath)
DUVO3_VALUE(std::string, LogFolder)
DUVO3_VALUE(std::string, CachePath)
DUVO3_VALUE(std::string, ProxyServer)
DUVO3_VALUE(std::string, ProxyUserName)
DUVO3_VALUE(std::string, ProxyPassword)
DUVO3_VALUE(std::string, ShareMemoryName)
DUVO3_VALUE(std::string, ShareMemoryTempName)
DUVO3_VALUE(std::string, ShareMmMutexName)
DUVO3_VALUE(std::string, ShareMmMutexTempName)
DUVO3_VALUE(std::string, SemaphoreName)
DUVO3_VALUE(std::string, OpenerWinName)
DUVO3_VALUE(std::string, PendingTabUrl)

DUVO3_VALUE(bool, DevMode, false)
DUVO3_VALUE(bool, InRendererProcess, false)
DUVO3_VALUE(std::int64_t, LogSizeLimit, 0)
DUVO3_VALUE(double, ScaleFactor, 1.0)
DUVO3_VALUE(GtkWidget*, MainWindowHandle, nullptr)

using TextMap = std::map<std::string, std::string>;
using TextList = std::vector<std::string>;
using BrowserRefs = std::vector<std::shared_ptr<Browser>>;
using HeaderMap = std::multimap<std::string, std::string>;
// These aliases keep the commas inside template arguments out of the macro's argument list, which
// would otherwise be split at them.
DUVO3_VALUE(TextMap, SwitchMap)
DUVO3_VALUE(TextList, DvoWhiteList)
DUVO3_VALUE(BrowserRefs, OpenBrowsers)
DUVO3_VALUE(std::shared_ptr<ProcessApp>, ProcessAppInstance)
DUVO3_VALUE(std::shared_ptr<AppSchemeHandlerFactory>, AppSchemeFactoryInstance)
DUVO3_VALUE(std::shared_ptr<BrowserClient>, BrowserClientInstance)
DUVO3_VALUE(TextMap, ContentTypeMap)
DUVO3_VALUE(std::string, DefaultCipherKey, kDefaultCipherKeyDefault)
DUVO3_VALUE(std::string, LastNavigationMethod)
DUVO3_VALUE(HeaderMap, LastNavigationHeaders)
DUVO3_VALUE(std::string, LastNavigationPostData)

#undef DUVO3_VALUE

}  // namespace duvo3
