import { resolve } from 'node:path'
import tailwindcss from '@tailwindcss/vite'
import vue from '@vitejs/plugin-vue'
import { defineConfig } from 'vitest/config'
import { tervaloExtraFiles } from './build-tools/extraFiles.ts'

// The engine's own build output; the native build embeds dist/ with it inside.
const engineDir = process.env.TERVALO_ENGINE_DIR || '../build/engine-wasm'

export default defineConfig(({ mode }) => ({
  base: './',
  // Tests render no styles, so they skip the utility-class generator.
  plugins: [vue(), ...(mode === 'test' ? [] : [tailwindcss()]), tervaloExtraFiles(engineDir)],
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    target: 'es2022',
    // The page lists exactly its own scripts; no preload links or polyfill are added.
    modulePreload: false,
    rolldownOptions: {
      input: {
        index: 'index.html',
        // The desktop program's event module, imported on demand by the signed-in layout.
        event: 'src/platform/event.ts',
      },
      preserveEntrySignatures: 'exports-only',
      output: {
        entryFileNames: (chunk) => (chunk.name === 'index' ? 'app.js' : '[name].js'),
        // The signed-in layout's chunk keeps the name the desktop program's file table knows it by.
        chunkFileNames: (chunk) =>
          chunk.moduleIds.some((id) => id.endsWith('/components/layout/MainLayout.vue'))
            ? 'MainLayout.vue_vue_type_script_setup_true_lang.js'
            : '[name].js',
        assetFileNames: '[name][extname]',
      },
    },
  },
  // Tests load the engine's build and the simulated server from outside this folder.
  server: { fs: { allow: [resolve(__dirname, '..'), resolve(__dirname, engineDir)] } },
  test: {
    environment: 'happy-dom',
    include: ['src/**/*.test.ts', 'build-tools/**/*.test.ts'],
    restoreMocks: true,
    unstubGlobals: true,
    // Some tests load the real engine and view modules; on a busy 2-core machine that takes
    // longer than the default five seconds.
    testTimeout: 30000,
  },
}))
