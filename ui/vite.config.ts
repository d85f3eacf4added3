import { defineConfig } from 'vitest/config';

// Dates are shown in the local time zone: tests pin it so their expectations hold anywhere.
process.env.TZ = 'Europe/Paris';

export default defineConfig({
  // The shell serves the page from the root of its own scheme.
  base: '/',
  oxc: {
    jsx: { runtime: 'automatic' },
  },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    // Every asset stays a file of its own (the logos are named by the style sheet and preloaded).
    assetsInlineLimit: 0,
    rollupOptions: {
      output: {
        entryFileNames: 'assets/[name]-[hash].js',
        chunkFileNames: 'assets/[name]-[hash].js',
        assetFileNames: 'assets/[name]-[hash][extname]',
      },
    },
  },
  test: {
    environment: 'jsdom',
    setupFiles: ['./src/test/setup.ts'],
    include: ['src/**/*.test.{ts,tsx}'],
    restoreMocks: true,
    // Machines running these tests are shared: a slow render is not a failure.
    testTimeout: 20_000,
  },
});
