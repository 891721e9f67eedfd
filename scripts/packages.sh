# The Debian packages Orvantis builds against (sourced by run.sh and test.sh).
BUILD_PACKAGES=(build-essential cmake ninja-build pkg-config libsqlite3-dev libsecret-1-dev libgmime-3.0-dev libcurl4-openssl-dev libvmime-dev libssl-dev libpq-dev
    qt6-base-dev qt6-charts-dev libqt6opengl6-dev qt6-svg-dev libgl-dev libxlsxwriter-dev
    libhunspell-dev hunspell-en-us)
TEST_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev dbus-daemon gnome-keyring clang-format-14 python3-aiosmtpd openssl unzip dovecot-core dovecot-imapd lintian postgresql-15)
