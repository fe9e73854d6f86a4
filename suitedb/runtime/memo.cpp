// Scalar subquery caching, as Oracle does it: within one execution of a
// query, a correlated scalar subquery gives the same value for the same
// correlation values, so the translator wraps it as
//
//   CASE WHEN ora_memo_has(N, k1, k2...) THEN ora_memo_get(N)
//        ELSE ora_memo_put(N, k1, k2..., (subquery)) END
//
// and the subquery runs once per distinct key. N numbers the subquery in its
// statement. The cache of N is emptied when a new execution starts, which
// ora_memo_has sees as the loss of the auxiliary data SQLite keeps on its
// constant first argument for the length of one execution.
#include "internal.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace suitedb::runtime {

namespace {

struct Held {
    sqlite3_value* value = nullptr;
    Held() = default;
    Held(const Held&) = delete;
    ~Held() { sqlite3_value_free(value); }
};

using Cache = std::unordered_map<std::string, std::unique_ptr<Held>>;

// A miss waiting for its subquery's value. An error between the miss and
// the value leaves an entry behind; a later put never matches it, because
// a put always finds its own, more recent entry first.
struct Pending {
    int n;
    std::string key;
    std::shared_ptr<Cache> cache;
};

struct MemoStore {
    std::vector<Pending> pending;
    const Held* last = nullptr;
};

std::string keyOf(int argc, sqlite3_value** argv) {
    std::string key;
    for (int i = 1; i < argc; ++i) {
        sqlite3_value* v = argv[i];
        int t = sqlite3_value_type(v);
        key += char('0' + t);
        switch (t) {
        case SQLITE_INTEGER: {
            sqlite3_int64 n = sqlite3_value_int64(v);
            key.append(reinterpret_cast<const char*>(&n), sizeof n);
            break;
        }
        case SQLITE_FLOAT: {
            double d = sqlite3_value_double(v);
            key.append(reinterpret_cast<const char*>(&d), sizeof d);
            break;
        }
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
            const void* p = t == SQLITE_TEXT ? static_cast<const void*>(sqlite3_value_text(v)) : sqlite3_value_blob(v);
            int n = sqlite3_value_bytes(v);
            key.append(reinterpret_cast<const char*>(&n), sizeof n);
            if (p) key.append(static_cast<const char*>(p), std::size_t(n));
            break;
        }
        default: break;
        }
    }
    return key;
}

void deleteCache(void* p) { delete static_cast<std::shared_ptr<Cache>*>(p); }

void fnHas(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    auto* store = static_cast<MemoStore*>(sqlite3_user_data(ctx));
    // One cache per call site and execution: SQLite drops the auxiliary
    // data when the execution ends.
    auto* cache = static_cast<std::shared_ptr<Cache>*>(sqlite3_get_auxdata(ctx, 0));
    if (!cache) {
        cache = new std::shared_ptr<Cache>(std::make_shared<Cache>());
        sqlite3_set_auxdata(ctx, 0, cache, deleteCache);
        cache = static_cast<std::shared_ptr<Cache>*>(sqlite3_get_auxdata(ctx, 0));
        if (!cache) return sqlite3_result_error_nomem(ctx);
    }
    std::string key = keyOf(argc, argv);
    auto it = (*cache)->find(key);
    if (it != (*cache)->end()) {
        store->last = it->second.get();
        return sqlite3_result_int(ctx, 1);
    }
    store->last = nullptr;
    store->pending.push_back({sqlite3_value_int(argv[0]), std::move(key), *cache});
    sqlite3_result_int(ctx, 0);
}

void fnGet(sqlite3_context* ctx, int, sqlite3_value**) {
    auto* store = static_cast<MemoStore*>(sqlite3_user_data(ctx));
    if (store->last) sqlite3_result_value(ctx, store->last->value);
    else sqlite3_result_null(ctx);
}

void fnPut(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    auto* store = static_cast<MemoStore*>(sqlite3_user_data(ctx));
    sqlite3_value* value = argv[argc - 1];
    int n = sqlite3_value_int(argv[0]);
    std::string key = keyOf(argc - 1, argv);
    for (auto it = store->pending.end(); it != store->pending.begin();) {
        --it;
        if (it->n != n || it->key != key) continue;
        auto held = std::make_unique<Held>();
        held->value = sqlite3_value_dup(value);
        if (!held->value) return sqlite3_result_error_nomem(ctx);
        (*it->cache)[key] = std::move(held);
        store->pending.erase(it, store->pending.end());
        break;
    }
    sqlite3_result_value(ctx, value);
}

void destroy(void* p) { delete static_cast<MemoStore*>(p); }

}  // namespace

void registerMemo(sqlite3* db) {
    auto* store = new MemoStore;
    // Not deterministic: SQLite must call them every time.
    sqlite3_create_function_v2(db, "ora_memo_has", -1, SQLITE_UTF8, store, safe<fnHas>, nullptr, nullptr, destroy);
    sqlite3_create_function_v2(db, "ora_memo_get", 1, SQLITE_UTF8, store, safe<fnGet>, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "ora_memo_put", -1, SQLITE_UTF8, store, safe<fnPut>, nullptr, nullptr, nullptr);
}

}  // namespace suitedb::runtime
