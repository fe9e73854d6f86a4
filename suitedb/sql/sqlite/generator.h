// The generator for the embedded database: a bound statement (binder.h),
// rewritten (rewrites.h), written as SQLite text. A generator only writes;
// every Oracle error that a statement's form can raise has been raised by
// then, except what SQLite cannot say, which fails with ORA-03001.
#pragma once

#include "../bound.h"
#include "suitedb/sql/translator.h"

namespace suitedb::sql::sqlite {

Translation write(const bound::Bound& statement);

}  // namespace suitedb::sql::sqlite
