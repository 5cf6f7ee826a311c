if(DORIX_SANITIZE)
  add_compile_options(-fsanitize=${DORIX_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${DORIX_SANITIZE})
endif()
if(DORIX_FUZZ)
  # Coverage for the fuzzers in every library they reach; the targets link the fuzzer itself.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()
