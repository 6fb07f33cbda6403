; The demo's start script (UTF-8; run-demo compiles it with --utf8).
!V1=1
ようこそ。これは varo のデモです。
!V2=2
