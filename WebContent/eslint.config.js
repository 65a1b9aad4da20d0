// Lint rules for the web application: the JavaScript, TypeScript and Vue
// recommended sets; formatting is Prettier's alone (.prettierrc.json).
import js from '@eslint/js'
import prettier from 'eslint-config-prettier'
import vue from 'eslint-plugin-vue'
import tseslint from 'typescript-eslint'

export default tseslint.config(
  { ignores: ['dist/', 'node_modules/', 'public/', 'src/services/core/engine/generated/'] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  ...vue.configs['flat/recommended'],
  {
    files: ['**/*.vue'],
    languageOptions: { parserOptions: { parser: tseslint.parser } },
  },
  {
    rules: {
      // The type check knows the browser's, Node's and the test runner's globals; this rule does not.
      'no-undef': 'off',
      // A leading underscore marks a parameter or binding left unused on purpose.
      '@typescript-eslint/no-unused-vars': [
        'error',
        { argsIgnorePattern: '^_', varsIgnorePattern: '^_', destructuredArrayIgnorePattern: '^_', ignoreRestSiblings: true },
      ],
      // A binding a callback may read before its one assignment stays `let`.
      'prefer-const': ['error', { ignoreReadBeforeAssign: true }],
      // Control characters are matched on purpose: they are stripped from outside text.
      'no-control-regex': 'off',
      // An optional typed prop is undefined when absent; a default would only restate that.
      'vue/require-default-prop': 'off',
      // Only the area modules beside the engine loader call the engine itself.
      'no-restricted-imports': [
        'error',
        {
          patterns: [
            {
              group: ['**/core/engine/engine'],
              importNames: ['getEngine'],
              message: 'Call the engine through a typed function of its area module in services/core/engine/.',
            },
          ],
        },
      ],
    },
  },
  {
    // Tests define small stand-in components beside the one they mount.
    files: ['**/*.test.ts'],
    rules: { 'vue/one-component-per-file': 'off' },
  },
  {
    files: ['src/services/core/engine/**'],
    rules: { 'no-restricted-imports': 'off' },
  },
  prettier,
)
