#pragma once

// The test helpers live in lullabrook::test. (A namespace lullabrook::testing
// would hide gtest's ::testing from every test inside namespace lullabrook.)
//
// For a while only: the sound layer's tests and the sound servers in this
// folder still live in lullabrook::testing, and they and the other tests use
// each other's helpers. Until they move, each of the two namespaces sees the
// other's names. A namespace alias cannot stand in, since those files reopen
// lullabrook::testing. Delete this header, and its includes, once nothing
// declares lullabrook::testing any more.

namespace lullabrook::test {}
namespace lullabrook::testing {
using namespace lullabrook::test;
}  // namespace lullabrook::testing
namespace lullabrook::test {
using namespace lullabrook::testing;
}  // namespace lullabrook::test
