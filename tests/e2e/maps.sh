#!/usr/bin/env bash
# Usage: $0 SPLITSTRIDE ASSETS FIXTURES
set -euo pipefail
bin=$1 assets=$2 fixtures=$3
: "$bin" "$assets" "$fixtures"
