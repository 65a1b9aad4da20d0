// The labels a picker offers: the built-in ones, each replaced in its place by
// the user's label of the same flag, then the user's other labels in their order.
import { DEFAULT_LABELS, toMessageLabel, type LabelLike, type MessageLabel } from '../../../services/mail/list/labels'

export function pickerOptions(customLabels: readonly LabelLike[]): MessageLabel[] {
  const custom = new Map(customLabels.map((label) => [label.flag, label]))
  const builtIn = DEFAULT_LABELS.map((label) => {
    const own = custom.get(label.flag)
    return own ? toMessageLabel(own) : { id: label.id, name: label.name, flag: label.flag, color: label.color, bgColor: label.bgColor }
  })
  const builtInFlags = new Set(DEFAULT_LABELS.map((label) => label.flag))
  return [...builtIn, ...customLabels.filter((label) => !builtInFlags.has(label.flag)).map(toMessageLabel)]
}
