// The hand-over from the user-interface side to the audio callback: the
// reader only ever sees whole snapshots, in the order they were published,
// and always ends on the newest one. Built a second time with
// ThreadSanitizer.

#include "sound/engine/SnapshotExchange.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <thread>

namespace lullabrook::test {
namespace {

struct Table {
    std::array<std::int64_t, 48> fields{};
};

TEST(SnapshotExchange, ReaderSeesOnlyWholeSnapshotsInOrder) {
    constexpr std::int64_t kSnapshots = 200000;
    SnapshotExchange<Table> exchange;
    std::thread writer([&] {
        for (std::int64_t n = 1; n <= kSnapshots; ++n) {
            Table& table = exchange.back();
            for (std::size_t i = 0; i < table.fields.size(); ++i)
                table.fields[i] = n * 1000 + std::int64_t(i);
            exchange.publish();
        }
    });
    std::int64_t last = 0;
    std::int64_t torn = 0;
    std::int64_t backwards = 0;
    while (last < kSnapshots) {
        if (!exchange.refresh())
            continue;
        const Table& table = exchange.front();
        const std::int64_t n = table.fields[0] / 1000;
        for (std::size_t i = 0; i < table.fields.size(); ++i)
            torn += table.fields[i] != n * 1000 + std::int64_t(i);
        backwards += n < last;
        last = n;
    }
    writer.join();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(backwards, 0);
    EXPECT_FALSE(exchange.refresh());
    EXPECT_EQ(exchange.front().fields[0], kSnapshots * 1000);
}

}  // namespace
}  // namespace lullabrook::test
