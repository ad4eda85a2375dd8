library(testthat)
library(proxscreen)

test_check("proxscreen")
