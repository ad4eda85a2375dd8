#pragma once
// Fisher's z of a correlation, z = atanh(r), computed by this program on
// every system alike: the C libraries round atanh and log differently in
// their last bits (glibc, the web page's musl, a compiler that fuses a
// product into a sum), and the PRX file's sums would then differ between
// builds. Only IEEE additions, products and quotients, never fused, whose
// results every system rounds the same.

namespace prepare {

// atanh(r) for |r| < 1, to within a few units of its last place (the
// tests hold it to the C library's); -r gives exactly -z.
double fisher_z(double r);

}  // namespace prepare
